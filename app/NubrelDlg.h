// The main dialog: tab control over the six settings pages, status line, Apply and Exit.
// It owns the converter link and supervises it with a 10 ms poll: attach, removal, and
// the rule that enables Apply. Apply writes the changed settings and image and verifies them.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <array>
#include <cstdint>
#include <string>

#include "link/HidDevice.h"
#include "link/Protocol.h"
#include "model/ConfigImage.h"
#include "pages/FunctionPage.h"
#include "pages/KeyMapPages.h"
#include "pages/OyaMapPage.h"

// The program icon in its sizes.
QIcon ProgramIcon();

class CNubrelDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kVendorId = 0x0AED;
    static constexpr int kProductId = 0x0011;
    static constexpr int kPollIntervalMs = 10;
    // A converter that fails its attach is tried again after this long, doubling up to
    // kMaxRetryDelayMs while it keeps failing.
    static constexpr int kRetryDelayMs = 1000;
    static constexpr int kMaxRetryDelayMs = 8000;

    static const QString kConnectPrompt;       // start-up status text
    static const QString kRemovedText;         // status text after removal
    static const QString kNoAnswerText;        // status text after an attach the converter did not answer
    static const QString kNoPermissionText;    // status text when the converter may not be opened
    static const QString kWarningText;
    static const QString kErrorText;
    static const QString kWriteText;
    static const QString kAboutItemText;       // the About item of the dialog's menu

    explicit CNubrelDlg(QWidget* parent = nullptr);
    ~CNubrelDlg() override;

    // One poll tick: find, attach or lose the converter, then the Apply-enabling rule.
    void Tick();
    // The Apply button's handler.
    void OnApply();
    // Ends the dialog the way the Exit button does.
    void OnCancel() { reject(); }
    // Runs the About box.
    void ShowAbout();

    CFunctionPage& FunctionPage() { return m_functionPage; }
    CKeyMap1Page& KeyMap1Page() { return m_keyMap1Page; }
    CKeyMap2Page& KeyMap2Page() { return m_keyMap2Page; }
    COyaMapPage& OyaMapPage(int index) { return m_oyaMapPages[static_cast<std::size_t>(index)]; }
    CPageDialog& Page(int tabIndex);
    QTabWidget& TabControl() { return m_tabControl; }
    QPushButton& ApplyButton() { return m_applyButton; }

    bool IsConnected() const { return m_connected; }
    bool IsApplyEnabled() const { return m_applyEnabled; }
    const ConfigImage& Image() const { return m_image; }
    const QString& StatusText() const { return m_statusText; }
    std::uint8_t KeptSettingsByte() const { return m_keptSettingsByte; }
    const std::string& DevicePath() const { return m_devicePath; }
    bool AnyChanged() const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnTabChanged(int selection);
    bool Attach(const std::string& path);
    void LoseConverter();
    void ClearChangeFlags();
    void DisableApply();
    void ApplyEnablingRule();
    void SetStatus(const QString& text);
    void ShowStatus();  // the data exchange towards control 1001

    QIcon m_icon;
    CHidDevice m_device;
    QTabWidget m_tabControl;
    CFunctionPage m_functionPage;
    CKeyMap1Page m_keyMap1Page;
    CKeyMap2Page m_keyMap2Page;
    std::array<COyaMapPage, kThumbMapCount> m_oyaMapPages;
    QLabel m_statusLine;
    QPushButton m_applyButton;
    QPushButton m_exitButton;
    QTimer m_pollTimer;

    bool m_connected = false;
    std::string m_devicePath;  // the attached converter's device node
    QString m_statusText;
    ExchangeBuffer m_exchange{};
    ConfigImage m_image;
    std::uint8_t m_keptSettingsByte = 0;
    bool m_applyEnabled = false;

    // Back-off for a converter that is found but fails: the path and when it may be tried again.
    std::string m_failedPath;
    QElapsedTimer m_sinceFailure;
    int m_retryDelayMs = 0;
    bool m_tickQueued = false;
};
