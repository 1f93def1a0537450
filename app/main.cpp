// Nubrel: the settings program for the USB thumb-shift converter.
#include "app/NubrelApp.h"

int main(int argc, char** argv)
{
    CNubrelApp app(argc, argv);
    return app.Run();
}
