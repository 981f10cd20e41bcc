/*
 * Login form for one server record, with user name and password fields and, for webdav only, a URL
 * field. The Login button or Done checks the fields, copies them to the record's browser, locks
 * the form and starts the browser's login. The form is that browser's delegate only while a login
 * runs. fileServerLoginOk saves the record, tells owner and closes the form; fileServerLoginError
 * unlocks it and shows the text. For webdav, a note under the fields shows the folder that will be
 * read, refreshed as the URL or name is typed.
 */
#include "remote/fileServerLogin.h"

#include "catalog/serverInfoCell.h"
#include "platform/Images.h"
#include "platform/Localizer.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "remote/ServerKinds.h"
#include "remote/fileServerBase.h"
#include "platform/ui/TextField.h"
#include "ui/CustomizeCell.h"
#include "ui/DlgCommonEnterDelegate.h"


using namespace platform;

const QString fileServerLogin::kUrl = QStringLiteral("url");
const QString fileServerLogin::kUsername = QStringLiteral("username");
const QString fileServerLogin::kPassword = QStringLiteral("password");
const QString fileServerLogin::kLogin = QStringLiteral("login");
const QString fileServerLogin::kWaitPanel = QStringLiteral("waitPanel");
const QString fileServerLogin::kLoginButtonPicture = QStringLiteral("特别浅的灰色按钮.png");
const QString fileServerLogin::kFolderNote = QStringLiteral("folderNote");

namespace {
const QString kTitle = QStringLiteral("Login");
const QString kUrlTitle = QStringLiteral("URL");
const QString kUsernameTitle = QStringLiteral("Username");
const QString kPasswordTitle = QStringLiteral("Password");
const QString kPleaseWait = QStringLiteral("Please wait...");
const QString kNoUsername = QStringLiteral("Username can not be empty.");
const QString kNoPassword = QStringLiteral("Password can not be empty.");
const QString kNoUrl = QStringLiteral("URL can not be empty.");
const QString kHttp = QStringLiteral("http://");
const QString kHttps = QStringLiteral("https://");
const QString kSlash = QStringLiteral("/");
const QString kFolderUsed = QStringLiteral("Folder on the server:");
constexpr int kFooterHeight = 70;
constexpr int kNoteMargin = 20;
constexpr int kNoteFontSize = 13;
const QColor kNoteColor(60, 60, 60);
constexpr int kButtonWidth = 200;
constexpr int kButtonHeight = 44;
constexpr int kWaitWidth = 160;
constexpr int kWaitHeight = 100;
const QColor kWaitColor(0, 0, 0, 170);
constexpr int kGroupedStyle = 1;

// Below the fields: for "webdav" the folder the login will read, wrapped, then the Login
// button, centred.
class LoginFooter : public QWidget
{
public:
    // The button and the note are reparented into the footer. Its height is kFooterHeight until
    // fit adds the note's share.
    LoginFooter(Button *button, Label *note) : m_button(button), m_note(note)
    {
        setFixedHeight(kFooterHeight);
        button->setParent(this);
        if (note)
            note->setParent(this);
    }
    // Takes the height the note needs at this width.
    void fit()
    {
        // At width 320, a note needing 32 px at 280 gives noteHeight 42. The footer is then 112
        // high, and the button sits at x 60, y 55.
        const int noteHeight = noteHeightAt(width());
        setFixedHeight(kFooterHeight + noteHeight);
        if (m_note)
            m_note->setGeometry(kNoteMargin, kNoteMargin / 2, std::max(0, width() - 2 * kNoteMargin), noteHeight);
        m_button->setGeometry((width() - kButtonWidth) / 2, noteHeight + (kFooterHeight - kButtonHeight) / 2,
                              kButtonWidth, kButtonHeight);
    }

protected:
    void resizeEvent(QResizeEvent *) override { fit(); }

private:
    int noteHeightAt(int w) const
    {
        // With no note, empty text, or a width of 40 or less, the note takes no height.
        if (!m_note || m_note->text().isEmpty() || w <= 2 * kNoteMargin)
            return 0;
        return m_note->heightForWidth(w - 2 * kNoteMargin) + kNoteMargin / 2;
    }
    Button *m_button;
    Label *m_note;
};
} // namespace

fileServerLogin::fileServerLogin(std::shared_ptr<serverInfoCell> record, QWidget *parent)
    : DlgCommonEnter(kGroupedStyle, parent), m_record(std::move(record))
{
    setTitle(localizedString(kTitle));
    navigationItem()->setTitle(localizedString(kTitle));
    // The URL field starts from the record's stored path, and the name field from its stored user
    // name.
    if (m_record->server == ServerKinds::kWebdav)
        addTextEdit(kUrl, localizedString(kUrlTitle), m_record->path, QStringLiteral("example.com/webdav"));
    addTextEdit(kUsername, localizedString(kUsernameTitle), m_record->username, QString());
    addPassword(kPassword, localizedString(kPasswordTitle), QString(),
                localizedString(ServerKinds::passwordNote(m_record->server)));
}

QString fileServerLogin::folderUrl(const QString &url, const QString &username)
{
    const QString typed = url.trimmed();
    if (typed.isEmpty() || username.isEmpty())
        return QString();
    return normalizeUrl(typed) + username + kSlash;
}

QString fileServerLogin::normalizeUrl(const QString &url)
{
    QString out = url;
    const bool http = out.size() > kHttp.size() && out.startsWith(kHttp);
    const bool https = out.size() > kHttps.size() && out.startsWith(kHttps);
    if (!http && !https)
        out = kHttps + out;
    if (out.size() > 1 && !out.endsWith(kSlash))
        out += kSlash;
    return out;
}

void fileServerLogin::viewDidLoad()
{
    DlgCommonEnter::viewDidLoad();
    auto *button = new Button(Button::Custom);
    button->setObjectName(kLogin);
    button->setTitle(localizedString(kTitle));
    button->setTitleColor(Qt::black);
    button->setBackgroundImage(Images::resourceImage(kLoginButtonPicture));
    connect(button, &QAbstractButton::clicked, this, &fileServerLogin::onLogin);
    // Only webdav gets the note. The text changes in both the URL and name fields rerun
    // showFolderNote.
    if (m_record->server == ServerKinds::kWebdav) {
        // The user name is the first folder of every address: say so before the login.
        m_folderNote = new Label();
        m_folderNote->setObjectName(kFolderNote);
        QFont font = m_folderNote->font();
        font.setPixelSize(kNoteFontSize);
        m_folderNote->setFont(font);
        m_folderNote->setTextColor(kNoteColor);
        m_folderNote->setNumberOfLines(0);
        for (const QString &field : {kUrl, kUsername})
            if (CustomizeCell *cell = getCellByIdentifier(field))
                if (auto *edit = cell->findChild<TextField *>())
                    connect(edit, &QLineEdit::textChanged, this, &fileServerLogin::showFolderNote);
    }
    m_footer = new LoginFooter(button, m_folderNote);
    setButtonView(m_footer);
    // Shows the note for the prefilled values before anything is typed.
    showFolderNote();

    // The wait panel is built hidden. lock() centres it across the view and a third of the way
    // down.
    m_wait = new View(view());
    m_wait->setObjectName(kWaitPanel);
    m_wait->setBackgroundColor(kWaitColor);
    auto *spinner = new ActivityIndicator(ActivityIndicator::White, m_wait);
    // Spinner centred in the 160-wide panel: 80 - 15 = 65 for a 30-wide spinner.
    spinner->setGeometry(kWaitWidth / 2 - 15, 20, 30, 30);
    spinner->startAnimating();
    auto *label = new Label(m_wait);
    label->setText(localizedString(kPleaseWait));
    label->setTextColor(Qt::white);
    label->setTextAlignment(Qt::AlignCenter);
    label->setGeometry(0, 60, kWaitWidth, 24);
    m_wait->hide();
}

void fileServerLogin::showFolderNote()
{
    if (!m_folderNote)
        return;
    const QString folder = folderUrl(getValueByIdentifier(kUrl), getValueByIdentifier(kUsername).trimmed());
    // The address on a line of its own: it breaks only where it must.
    m_folderNote->setText(folder.isEmpty() ? QString() : localizedString(kFolderUsed) + QLatin1Char('\n') + folder);
    // fit takes the note's new height, and the footer is handed to setButtonView again.
    if (auto *footer = static_cast<LoginFooter *>(m_footer.data())) {
        footer->fit();
        setButtonView(footer);
    }
}

void fileServerLogin::viewDidAppear(bool animated)
{
    DlgCommonEnter::viewDidAppear(animated);
    // Typing starts in the URL field when there is one, otherwise in the user name field.
    keyboardUpAt(getCellByIdentifier(kUrl) ? kUrl : kUsername);
}

fileServerBase *fileServerLogin::browser() const
{
    // Null when the record has no browser or its browser is not a fileServerBase.
    return qobject_cast<fileServerBase *>(m_record->con.data());
}

int fileServerLogin::user_onDone()
{
    onLogin();
    // Returning 0 keeps the form open. fileServerLoginOk closes it once the login ends well.
    return 0; // the login closes the form when it ends well
}

bool fileServerLogin::isLocked() const
{
    return m_locked;
}

void fileServerLogin::onLogin()
{
    fileServerBase *con = browser();
    // A locked form ignores repeated presses. Without a browser, nothing starts.
    if (m_locked || !con)
        return;
    // The form listens before the checks; each failing check below removes it again.
    con->addDelegate(this);
    // The catalog keeps the name in lower case as the account's key; the server gets it as
    // typed, since a server may tell case apart.
    const QString typed = getValueByIdentifier(kUsername);
    // "Ann" is stored as "ann" with loginName "Ann". Typing "ann" leaves loginName empty.
    m_record->username = typed.toLower();
    m_record->loginName = typed == m_record->username ? QString() : typed;
    if (m_record->username.isEmpty()) {
        stopListening();
        CVCShowMsg(localizedString(kNoUsername), QString());
        return;
    }
    m_record->password = getValueByIdentifier(kPassword);
    if (m_record->password.isEmpty()) {
        stopListening();
        CVCShowMsg(localizedString(kNoPassword), QString());
        return;
    }
    // The browser takes the name and password here, before the URL is checked.
    con->m_username = m_record->nameToSend();
    con->m_password = m_record->password;
    if (m_record->server == ServerKinds::kWebdav) {
        const QString url = getValueByIdentifier(kUrl).trimmed();
        if (url.isEmpty()) {
            stopListening();
            CVCShowMsg(localizedString(kNoUrl), QString());
            return;
        }
        m_record->path = normalizeUrl(url);
        con->setServerUrl(m_record->path);
    }
    keyboardDown();
    // Disables both bar buttons and shows the wait panel until an answer or Cancel unlocks the
    // form.
    lock();
    con->loginStart(m_record->nameToSend(), m_record->password);
}

int fileServerLogin::user_onCancel()
{
    // A login still running ends unheard: nothing is stored and no row is added.
    stopListening();
    unlock();
    return 1;
}

void fileServerLogin::lock()
{
    m_locked = true;
    if (auto *left = navigationItem()->leftBarButtonItem())
        left->setEnabled(false);
    if (auto *right = navigationItem()->rightBarButtonItem())
        right->setEnabled(false);
    if (m_wait) {
        // In a 320 x 480 view, the panel is placed at x 80, y 126.
        m_wait->setGeometry((view()->width() - kWaitWidth) / 2, (view()->height() - kWaitHeight) / 3, kWaitWidth,
                            kWaitHeight);
        m_wait->show();
        m_wait->raise();
    }
}

void fileServerLogin::unlock()
{
    m_locked = false;
    if (auto *left = navigationItem()->leftBarButtonItem())
        left->setEnabled(true);
    if (auto *right = navigationItem()->rightBarButtonItem())
        right->setEnabled(true);
    if (m_wait)
        m_wait->hide();
}

void fileServerLogin::stopListening()
{
    if (fileServerBase *con = browser())
        con->removeDelegate(this);
}

void fileServerLogin::fileServerLoginOk(fileServerBase *)
{
    stopListening();
    // Stops listening, then saves the record before the owner adds its row through onEnterDone.
    m_record->save();
    unlock();
    if (owner)
        owner->onEnterDone(this);
    dismissModalViewControllerAnimated(true);
}

void fileServerLogin::fileServerLoginError(fileServerBase *, const QString &error)
{
    stopListening();
    unlock();
    // The form stays open so the user can correct the fields.
    CVCShowMsg(error, QString());
}
