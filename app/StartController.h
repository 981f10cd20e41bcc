#pragma once

#include "app/WifiPage.h"
#include "browser/fileListBaseEx.h"

#include "platform/ui/Label.h"
#include "platform/ui/MessageBox.h"
#include "ui/CustomizeView.h"

#include <QPointer>

class CustomizeView;
class LanternAppDelegate;

namespace platform {
class ImageView;
class Label;
class MessageBox;
} // namespace platform

// The Wi-Fi page, the first tab: switches the web server on and off, shows the address to type
// (and as a QR code), the current transfer in the navigation bar, and the recently used files.
class StartController : public fileListBaseEx, public WifiPage
{
    Q_OBJECT
public:
    // Control identifiers.
    static const QString kWifiNote;
    static const QString kWifiText;
    static const QString kWifiCode;
    static const QString kSpeedTitle;
    static const QString kSpeedValue;
    static const QString kSound;
    static const QString kAbout;
    static const QString kSwitchOn;  // the left button while the server is on
    static const QString kSwitchOff; // the left button while it is off
    static const QString kSoundKey;  // settings file key
    static constexpr int kFollowPromptAfterRuns = 110;
    static constexpr int kRecentCount = 30;

    explicit StartController(LanternAppDelegate *delegate, QWidget *parent = nullptr);

    int m_netOn = 0;            // 0 off, 1 on, -1 switching
    QString m_ipString = QStringLiteral("");
    int start_list = 0;
    QPointer<CustomizeView> m_wifiStatus;

    void UIRelist();
    void netTurnOn();
    void netTurnOff();
    void netFinded(const QString &address) override;
    void netNotFind() override;
    void netClosed() override;
    void onDownloadStart(const QString &name) override;
    void onUploadStart(const QString &name) override;
    void onDownloadUpdate(double ratio) override;
    void onUploadUpdate(qint64 bytes) override;
    void onDownloadDone() override;
    void onUploadDone() override;
    void setStartList(int value) override { start_list = value; }
    int user_list() override;
    void toNormalMode() override;
    bool usesToolbar() const override { return false; }
    void CVCuser_onButton(const QString &identifier) override;
    void CustomizeViewOnButton(CustomizeView *view, CustomizeObj *obj) override;
    void CustomizeViewOnTouchesBegan(CustomizeView *view, int group, double x, double y) override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) override;
    void onAbout();
    void showTwitter();

    // The transfer texts of the status view.
    static QString downloadText(double ratio);
    static QString uploadText(qint64 bytes);

    platform::Label *titleLabel() const { return m_titleLabel; }
    platform::ImageView *codeView() const;
    CustomizeView *headerView() const { return m_header; }
    QPointer<platform::MessageBox> followPrompt;

signals:
    void transferChanged(); // the status view's texts changed

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillAppear(bool animated) override;
    QRect listRect() const override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildNote();
    void buildHeader();
    void showTransfer(const QString &name);
    void layoutPage();
    void updateSoundButton();
    void switchServer(bool on); // the switch both ways: the delegate acts, the page shows "switching"

    LanternAppDelegate *m_delegate;
    QPointer<platform::Label> m_titleLabel;
    platform::ImageView *m_background = nullptr;
    CustomizeView *m_header = nullptr;
};
