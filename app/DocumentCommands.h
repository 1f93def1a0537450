// SPDX-License-Identifier: GPL-2.0-or-later
// The main window's document commands: Open, Save as, the recent files, the factory
// settings and the backups list, and the file the window holds (its name, its converter
// version, whether it is being edited without a converter). The files themselves are read
// and written by DocumentFiles; the configuration they go to and come from is the window's
// edit session. The window is reached through a narrow interface (Window).
#pragma once

#include <QString>
#include <QStringList>
#include <string>

#include "model/ConverterConfig.h"

class EditSession;
class QMenu;
class QWidget;
struct ConfigDocument;

class DocumentCommands {
public:
    // What the commands need of the window.
    class Window {
    public:
        // An attach or a write is running: no command runs.
        virtual bool IsBusy() const = 0;
        virtual bool IsConnected() const = 0;
        // The attached converter's version text; empty without one.
        virtual const QString& ConverterVersion() const = 0;
        // Edits kept for a converter that went away.
        virtual bool EditsKept() const = 0;
        // The configuration as the pages hold it (EditSession::Outgoing plus a field's value).
        virtual ConverterConfig PagesConfig() const = 0;
        // Whether the pages' values can go into a file; false when they cannot (the page has
        // said why).
        virtual bool TakeFieldsForSave() = 0;
        // Puts a configuration into the session as pending edits.
        virtual void LoadConfigAsEdits(const ConverterConfig& config) = 0;
        // The session now holds another file: the pages, Apply, the commands and the title follow.
        virtual void ShowOpenedFile() = 0;
        // A file was saved: the title follows, and when the file being edited now holds
        // the edits, the edit marks and Apply too.
        virtual void ShowSaved() = 0;
        virtual void SetStatus(const QString& text) = 0;
        // One line on the status line: text with %1 the file's name, shortened to fit.
        virtual void Confirm(const QString& text, const QString& path) = 0;
        // The status line says what the window holds.
        virtual void ShowHoldings() = 0;

    protected:
        ~Window() = default;
    };

    // parent: the window's widget, which the boxes and file dialogs belong to.
    DocumentCommands(Window& window, QWidget& parent, EditSession& session);

    // The commands of the file menu. Open and Save as ask for the file name.
    void OnOpen();
    void OnSaveAs();
    void OnFactoryDefaults();
    // Lists the attached converter's backups; the one the user restores becomes pending
    // edits (written by Apply, after a new backup), or it is opened as a document.
    void OnBackups();
    // Opens a configuration file: with a converter as pending edits, without one as the file
    // being edited. A broken file is reported in a box and changes nothing. False then.
    bool OpenFile(const QString& path);
    // Saves the pages' configuration as a configuration file; a failure is reported in a box.
    bool SaveFile(const QString& path);
    // Saves to the file being edited, else asks for a name; false when nothing was saved.
    bool Save();
    // Before Open drops edits that cannot be taken back: saves them, drops them or keeps
    // them; false when Open is not to go on.
    bool ResolvePendingEditsBeforeOpen();

    // A file is being edited without a converter.
    bool IsEditingFile() const { return m_editingFile; }
    // The file last opened or saved; empty when none.
    const QString& FilePath() const { return m_filePath; }
    // The file's name as the title and the status line show it ("無題" without one).
    QString FileName() const;
    // The pages become an unnamed file being edited.
    void EditUntitled();
    // A converter was attached: the file is no longer what the window edits.
    void StopEditingFile() { m_editingFile = false; }

    // The files last opened or saved, newest first (kept in the program's settings).
    static QStringList RecentFiles();
    // Fills the recent files menu, each item opening its file.
    void FillRecentMenu(QMenu& menu);

private:
    // Makes the pages show a file being edited without a converter.
    void EditFile(const QString& path, const ConfigDocument& document);
    // Save as; false when no file was chosen or it could not be saved.
    bool SaveAsChosen();

    Window& m_window;
    QWidget& m_parent;
    EditSession& m_session;
    bool m_editingFile = false;
    QString m_filePath;
    std::string m_fileConverterVersion;  // the open file's converter version text
};
