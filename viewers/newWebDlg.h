#pragma once

#include "ui/CustomizeViewController.h"

#include <QPointer>

#include <memory>

class OfficeConverter;
class QTemporaryFile;
class QWebEngineView;

// The document viewer: HTML, PDF (WebEngine's own viewer), source and other plain-text files,
// and office documents converted to PDF by LibreOffice. The vertical scroll position is kept
// in the file's catalog record when the user goes back; "Open As..." hands the file on.
class newWebDlg : public CustomizeViewController
{
    Q_OBJECT
public:
    static const QString kNibPhone;     // "CustomizeViewController"
    static const QString kNibTablet;    // "CustomizeViewControlleriPad"
    static const QString kWeb;          // "web"
    static const QString kBack;         // button identifier and localized "Back"
    static const QString kOpen;         // "open"
    static const QString kOpenAs;       // "openAs"
    static const QString kCancel;       // "cancel"
    static const QString kScreenLock;   // "screenLock"
    static const QString kWait;         // "wait": the progress of a conversion
    static const QString kWaitNote;     // "waitNote"
    static const QString kOpenAsTitle;  // "Open As..."
    static const QString kNoApplication;
    static const QString kConverting;
    static const QString kCannotConvert;
    static constexpr int kLockSize = 44;
    static constexpr double kLockShownAt = 0.95;
    static constexpr double kBarSpeed = 0.3;

    enum LoadState { Loading = 0, Loaded = 1, Failed = 2 };

    explicit newWebDlg(QWidget *parent = nullptr);
    ~newWebDlg() override;

    QWebEngineView *m_webShow = nullptr;
    QString m_pathAndFile = QStringLiteral("");
    char m_scales = 0;
    int bar_show = 1;
    int screenLock = 0;
    int screenLockV = 1;

    void onCancel();
    void handleSingleTap();
    void CVCuser_onButton(const QString &identifier) override;
    void CVCuser_onMenu(const QString &identifier, const QVariant &data) override;
    void CustomizeViewOnButton(CustomizeView *view, CustomizeObj *obj) override;
    int CustomizeViewOnResize(CustomizeView *view, CustomizeObj *obj, const QRectF &mainRect) override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) override;

    LoadState loadState() const { return m_state; }
    // The PDF an office document became, "" otherwise.
    QString shownPdf() const { return m_pdf; }
    // The scroll position and content height now, as the Back button stores them.
    double scrollOffset() const;
    double contentHeight() const;

signals:
    void loadFinished(bool ok); // the document is shown (or could not be)

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startLoading();
    void loadDocument(const QString &path);
    // Writes the text as UTF-8 with its mark to a temporary file of this screen's own.
    bool writeTextCopy(const QString &text);
    // The note in the middle of the screen, the page hidden, the Back button enabled.
    void showFailure(const QString &message);
    void onLoadFinished(bool ok);
    void officeDone(const QString &pdf);
    void setBackEnabled(bool enabled);
    void savePosition();
    QRectF lockFrame(bool shown) const;

    LoadState m_state = Loading;
    QString m_pdf;
    QPointer<OfficeConverter> m_converter;
    std::unique_ptr<QTemporaryFile> m_textCopy; // the text shown, removed with the screen
    QPointer<QWidget> m_tapSource;
    QPoint m_pressedAt;
};
