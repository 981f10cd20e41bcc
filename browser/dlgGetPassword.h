#pragma once

#include "ui/DlgCommonEnter.h"

#include <QMetaType>

#include <memory>

class fileInfoCell;

// The folder password prompt: one hidden field "password" under the header "Please enter
// password:". Done hands the form to the delegate only when the typed text is the expected
// password, compared exactly; anything else says "Password error!" and the prompt stays, as
// often as the user likes. The delegate reads `identifier` (what the answer is for) and `data`
// (the folder).
class dlgGetPassword : public DlgCommonEnter
{
    Q_OBJECT
public:
    static const QString kPasswordField; // "password"
    static const QString kOpenFolder;    // identifiers of the prompt's uses
    static const QString kDeleteFolder;
    static const QString kWrongPassword; // "Password error!", localized key

    explicit dlgGetPassword(const QString &password, QWidget *parent = nullptr);

    QString m_password; // the expected password, in clear

    // The folder a prompt was opened for (its `data`), or null.
    std::shared_ptr<fileInfoCell> folder() const;
    // 1 when the typed text is the expected password.
    bool answered() const;

    void onDone(QObject *sender = nullptr) override;

protected:
    void viewDidAppear(bool animated) override;
};

Q_DECLARE_METATYPE(std::shared_ptr<fileInfoCell>)
