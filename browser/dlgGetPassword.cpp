/*
 * Builds a grouped form with one password field and lets Done through only when the typed text
 * equals the password given at construction. On a mismatch it shows a message and keeps the form
 * open; on a match it passes on to DlgCommonEnter's Done. The keyboard is raised on the field
 * after the view appears, and lowered before each check.
 */
#include "browser/dlgGetPassword.h"

#include "platform/Localizer.h"
#include "platform/ui/TableView.h"

const QString dlgGetPassword::kPasswordField = QStringLiteral("password");
const QString dlgGetPassword::kOpenFolder = QStringLiteral("openFolder");
const QString dlgGetPassword::kDeleteFolder = QStringLiteral("deleteFolder");
const QString dlgGetPassword::kWrongPassword = QStringLiteral("Password error!");

namespace {
const QString kTitle = QStringLiteral("Password");
const QString kFieldTitle = QStringLiteral("Password");
const QString kHeader = QStringLiteral("Please enter password");
const QString kHeaderPattern = QStringLiteral("%1:");
} // namespace

dlgGetPassword::dlgGetPassword(const QString &password, QWidget *parent)
    : DlgCommonEnter(platform::TableView::Grouped, parent), m_password(password)
{
    setTitle(localizedString(kTitle));
    navigationItem()->setTitle(localizedString(kTitle));
    addGroup(kHeaderPattern.arg(localizedString(kHeader)));
    addPassword(kPasswordField, localizedString(kFieldTitle), QStringLiteral(""), localizedString(kFieldTitle));
}

std::shared_ptr<fileInfoCell> dlgGetPassword::folder() const
{
    return data.value<std::shared_ptr<fileInfoCell>>();
}

bool dlgGetPassword::answered() const
{
    const QString typed = getValueByIdentifier(kPasswordField);
    // The null check matters because two null QStrings compare equal, so an empty expected
    // password still needs a real, non-null entry to match.
    return !typed.isNull() && typed == m_password;
}

void dlgGetPassword::onDone(QObject *sender)
{
    keyboardDown();
    // A wrong answer returns before the base onDone runs, so the form stays open and the user can
    // try again.
    if (!answered()) {
        CVCShowMsg(localizedString(kWrongPassword), QString());
        return;
    }
    DlgCommonEnter::onDone(sender);
}

void dlgGetPassword::viewDidAppear(bool animated)
{
    DlgCommonEnter::viewDidAppear(animated);
    keyboardUpAt(kPasswordField);
}
