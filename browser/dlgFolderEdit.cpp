/*
 * Drives the folder form. The constructor builds the name field, adds the password group on local
 * lists only, and covers the form with a dlgGetPassword prompt when an edited folder already has a
 * password. onDone runs its checks in order (password pair, name, pending prompt) and stops at the
 * first one that shows a message. A remote list then hands everything to the delegate. A local
 * list creates or renames the folder, stores its password and icon, and only then reports to the
 * delegate.
 */
#include "browser/dlgFolderEdit.h"

#include "browser/dlgGetPassword.h"
#include "catalog/fileInfoCell.h"
#include "platform/EntryName.h"
#include "platform/Images.h"
#include "platform/Localizer.h"
#include "platform/SystemLog.h"
#include "platform/ui/TableView.h"
#include "ui/CustomizeObj.h"
#include "ui/CustomizeView.h"
#include "ui/DlgCommonEnterDelegate.h"

#include <QDir>
#include <QPainter>

const QString dlgFolderEdit::kName = QStringLiteral("name");
const QString dlgFolderEdit::kCreateFolder = QStringLiteral("createFolder");
const QString dlgFolderEdit::kEditFolder = QStringLiteral("editFolder");
const QString dlgFolderEdit::kGetPassword = QStringLiteral("getPassword");
const QString dlgFolderEdit::kReservedCharactersMessage =
    QStringLiteral("The following characters are reserved and cannot be used in a folder name: %@");
const QString dlgFolderEdit::kReservedNameMessage =
    QStringLiteral("This folder name is not available for use, please try another name.");
const QString dlgFolderEdit::kEmptyNameMessage = QStringLiteral("Please enter a folder name.");

namespace {
const QString kTitle = QStringLiteral("Folder");
const QString kNameTitle = QStringLiteral("Name");
const QString kNameNote = QStringLiteral("Folder Name");
const QString kEmptyPasswordMessage = QStringLiteral("Password can not be empty.");
const QString kDifferentPasswordsMessage = QStringLiteral("The passwords entered are not the same.");
const QString kLockedIcon = QStringLiteral("folderLock.png");
const QString kPlainIcon = QStringLiteral("folder.png");
const QString kRenameFailed = QStringLiteral("The folder could not be renamed.");
const QString kRenameLog = QStringLiteral("folder rename failed: %1 -> %2");
// The icon on the white of the rows: a thumbnail is stored as JPEG, which has no transparency.
QImage folderIcon(const QString &name)
{
    const QImage picture = Images::resourceImage(name);
    // Transparent pixels become white because the picture is painted onto a white RGB32 canvas.
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture);
    return flat;
}
} // namespace

dlgFolderEdit::dlgFolderEdit(const QString &basePath, const QString &server_, const Item &folder, int edit,
                             const QString &filterSymbol_, const QString &filterName_, QWidget *parent)
    : DlgCommonEnter(platform::TableView::Grouped, parent), m_basePath(basePath), server(server_), dw(folder),
      edit_t(edit), filterSymbol(filterSymbol_), filterName(filterName_)
{
    // A trailing slash is added so that m_basePath + name forms a path, e.g. "/docs" becomes
    // "/docs/". An empty base stays empty.
    if (!m_basePath.isEmpty() && !m_basePath.endsWith('/'))
        m_basePath += '/';
    setTitle(localizedString(kTitle));
    navigationItem()->setTitle(localizedString(kTitle));
    // Editing needs both edit 1 and a non-null folder; otherwise the dialog acts as a create with
    // an empty name.
    const bool editing = edit_t == 1 && dw;
    addTextEdit(kName, localizedString(kNameTitle), editing ? dw->filename : QStringLiteral(""),
                localizedString(kNameNote));
    // Remote lists get no password fields and no prompt.
    if (!server.isEmpty())
        return;
    const QString password = editing ? dw->password : QStringLiteral("");
    addPasswordGroup(password);
    if (editing && !password.isEmpty()) {
        // The form stays covered until the folder's own password has been given.
        m_pwCon = new dlgGetPassword(password, this);
        m_pwCon->identifier = kGetPassword;
        pw_t = 1;
    }
}

void dlgFolderEdit::viewDidLoad()
{
    DlgCommonEnter::viewDidLoad();
    if (!m_pwCon)
        return;
    // The prompt is reparented onto the loaded view, stretched over all of it and raised above the
    // form's rows.
    m_pwCon->setParent(view());
    m_pwCon->setGeometry(view()->rect());
    m_pwCon->show();
    m_pwCon->raise();
    m_pwCon->beginAppearance(true, false);
    m_pwCon->endAppearance(true, false);
}

void dlgFolderEdit::resizeEvent(QResizeEvent *event)
{
    DlgCommonEnter::resizeEvent(event);
    // This keeps the prompt covering the whole view while pw_t says it is still shown.
    if (m_pwCon && pw_t && isViewLoaded())
        m_pwCon->setGeometry(view()->rect());
}

void dlgFolderEdit::onDone(QObject *sender)
{
    Q_UNUSED(sender);
    keyboardDown();
    if (m_pwCon)
        m_pwCon->keyboardDown();
    if (passwordsRefused())
        return;
    const QString name = getValueByIdentifier(kName);
    if (nameRefused(name))
        return;
    if (promptPending())
        return;
    if (!server.isEmpty()) {
        // A remote list makes or renames the folder itself.
        identifier = edit_t == 1 ? kEditFolder : kCreateFolder;
        if (delegate && delegate->onEnterDone(this) == 1)
            DlgCommonEnter::closeForm();
        return;
    }
    saveFolder(name);
    identifier = edit_t == 1 ? kEditFolder : kCreateFolder;
    // Without a delegate, user_onDone decides, and a nonzero result closes the form. Either way
    // the folder is already saved before anyone is asked.
    if (delegate ? delegate->onEnterDone(this) == 1 : user_onDone() != 0)
        DlgCommonEnter::closeForm();
}

bool dlgFolderEdit::passwordsRefused()
{
    // With the lock switched off, the password fields are ignored.
    if (getValueByIdentifier(kPasswordSwitch) != CustomizeObj::kOn)
        return false;
    const QString password = getValueByIdentifier(kPassword);
    const QString confirm = getValueByIdentifier(kConfirmPassword);
    // Only both fields empty counts as empty. One filled and one empty falls through to the
    // mismatch message.
    if (password.isEmpty() && confirm.isEmpty()) {
        CVCShowMsg(localizedString(kEmptyPasswordMessage), QString());
        return true;
    }
    if (password != confirm) {
        CVCShowMsg(localizedString(kDifferentPasswordsMessage), QString());
        return true;
    }
    return false;
}

bool dlgFolderEdit::nameRefused(const QString &name)
{
    // Any single reserved character refuses the name, and the message lists the whole filterSymbol
    // set.
    for (const QChar c : filterSymbol) {
        if (name.contains(c)) {
            CVCShowMsg(localizedString(kReservedCharactersMessage).replace(QStringLiteral("%@"), filterSymbol),
                       QString());
            return true;
        }
    }
    // Each reserved name must sit between commas inside filterName. Because the typed name is
    // lowercased first, entries only match when written in lowercase.
    if (filterName.contains(',' + name.toLower() + ',')) {
        CVCShowMsg(localizedString(kReservedNameMessage), QString());
        return true;
    }
    // "." and ".." name the folder shown and its parent, whose passwords this dialog must not
    // touch; controls and Marlow's own names cannot be a folder's either.
    const EntryName::Fault fault = EntryName::check(name);
    // An Empty fault is let through so that the empty case below shows its own message.
    if (fault != EntryName::Fault::None && fault != EntryName::Fault::Empty) {
        CVCShowMsg(localizedString(kReservedNameMessage), QString());
        return true;
    }
    // Without a name a new folder would be no folder at all, and the password would land on the
    // folder being shown.
    if (name.isEmpty()) {
        CVCShowMsg(localizedString(kEmptyNameMessage), QString());
        return true;
    }
    return false;
}

bool dlgFolderEdit::promptPending()
{
    // There is nothing to wait for unless the prompt exists and pw_t still marks it as covering
    // the form.
    if (pw_t != 1 || !m_pwCon)
        return false;
    if (!m_pwCon->answered()) {
        CVCShowMsg(localizedString(dlgGetPassword::kWrongPassword), QString());
        return true;
    }
    // A correct answer only hides the prompt and clears pw_t. Returning true stops this Done, so a
    // second Done is needed to save.
    m_pwCon->beginAppearance(false, false);
    m_pwCon->hide();
    m_pwCon->endAppearance(false, false);
    pw_t = 0;
    return true;
}

void dlgFolderEdit::saveFolder(const QString &name)
{
    if (edit_t == 1 && dw) {
        // An unchanged name skips the rename altogether.
        if (name != dw->filename && !dw->tryRenameTo(dw->getFilenameOnly(name))) {
            // The folder keeps its name; its lock below is still saved.
            systemLog(kRenameLog.arg(dw->fullPath, name));
            CVCShowMsg(QString(), localizedString(kRenameFailed));
        }
    } else {
        // A name already taken gets a number: making "a new folder" must never re-lock or
        // unlock one that exists.
        const QString created = fileInfoCell().getFilename(m_basePath + name);
        // mkpath creates the chosen path with any missing parents. dw is then replaced by a record
        // loaded from it, so the lock below goes to the new folder.
        QDir().mkpath(created);
        dw = std::make_shared<fileInfoCell>();
        dw->initWithPath(created);
        dw->load();
    }
    // Switching the lock off stores an empty password, which clears any earlier one.
    const bool locked = getValueByIdentifier(kPasswordSwitch) == CustomizeObj::kOn;
    dw->password = locked ? getValueByIdentifier(kPassword) : QStringLiteral("");
    dw->save();
    // Stores the record when it is new, the password with it.
    dw->saveIco(folderIcon(locked ? kLockedIcon : kPlainIcon));
}
