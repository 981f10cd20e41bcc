#pragma once

#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "ui/CustomizeViewController.h"
#include "ui/DlgCommonEnterObj.h"

#include <QMetaObject>
#include <QStringList>

#include <memory>

class CustomizeCell;
class DlgCommonEnterDelegate;

namespace platform {
class TableView;
}

// The form screen: a grouped table of identified rows (text edit, password, switch, label,
// picture, any cell) with Done and Cancel, and a ready-made password group whose rules it
// checks before Done. Rows are appended to the last group; values are read and written by the
// row's identifier.
class DlgCommonEnter : public CustomizeViewController,
                       public platform::TableViewDataSource,
                       public platform::TableViewDelegate
{
    Q_OBJECT
public:
    using Row = std::shared_ptr<DlgCommonEnterObj>;

    static const QString kListIdentifier;
    static const QString kValueIdentifier;
    static const QString kTitleIdentifier;
    static const QString kPasswordSwitch;
    static const QString kPassword;
    static const QString kConfirmPassword;
    static const QString kNibPhone;
    static const QString kNibTablet;
    static constexpr int kDefaultListAnimation = 2;
    static constexpr double kKeyboardSeconds = 0.3;
    static constexpr double kKeyboardFreeHeight = 150;

    explicit DlgCommonEnter(int style, QWidget *parent = nullptr);
    ~DlgCommonEnter() override;

    DlgCommonEnterDelegate *delegate = nullptr;
    QVariant data;
    platform::TableView *m_list = nullptr;
    int m_listStyle;
    int m_listAnimation = kDefaultListAnimation;
    int pust_t = 0;
    double addr = 0;
    QStringList m_titleList;
    QList<QList<Row>> m_dataList;
    int m_curGroup = 0;

    void setTopView(QWidget *view);
    void setButtonView(QWidget *view);
    bool shouldAutorotateToInterfaceOrientation(int orientation) override;

    void addGroup(const QString &title);
    void addCustomize(const QString &identifier, double height, CustomizeCell *cell);
    void addCustomize(const QString &identifier, const QString &title, double height);
    void addCustomize(const QString &identifier, const QString &title);
    void addTextEdit(const QString &identifier, const QString &title, const QString &defaultValue, const QString &note);
    void addPassword(const QString &identifier, const QString &title, const QString &defaultValue, const QString &note);
    CustomizeCell *makePasswordCell(const QString &identifier, const QString &title, const QString &defaultValue,
                                    const QString &note);
    void addSwitch(const QString &identifier, const QString &title, bool value);
    void addTextLabel(const QString &identifier, const QString &title, const QString &text);
    void addImage(const QString &identifier, const QString &title, const QString &imageFile, double height);
    void addPasswordGroup(const QString &password);
    void lastSetAccessoryType(int type);

    int RTaddGroup(const QString &title);
    void RTaddCustomize(const QString &identifier, double height, CustomizeCell *cell, const QString &group);
    void RTinsertCustomize(const QString &identifier, double height, CustomizeCell *cell, int section, int row);
    void removeWithCell(CustomizeCell *cell);
    void removeWithIdentifier(const QString &identifier);
    void relistAll(int flag);
    void clearAll(int flag);

    // A null QString when no row has the identifier.
    QString getValueByIdentifier(const QString &identifier) const;
    void setValueByIdentifier(const QString &identifier, const QString &value);
    CustomizeCell *getCellByIdentifier(const QString &identifier) const;
    CustomizeCell *getCellByGroup(int group, int row) const;
    QString getIdentifierBySection(int section, int row) const;
    void getItemPosByIdentifier(const QString &identifier, int &group, int &row) const;
    void getItemPosByCell(const CustomizeCell *cell, int &group, int &row) const;
    int getGroupPos(const QString &title) const;
    void keyboardUpAt(const QString &identifier);
    void keyboardDown();

    // Virtual: a form with rules of its own checks them before the common ones.
    virtual void onDone(QObject *sender = nullptr);
    virtual void onCancel(QObject *sender = nullptr);

    virtual int user_onDone() { return 0; }
    virtual int user_onCancel() { return 0; }
    virtual void user_onKeyboardDone() {}
    virtual void user_onEditStart() {}
    virtual void user_onEditEnd() {}

    // Table data.
    int numberOfSectionsInTableView(platform::TableView *table) override;
    int numberOfRowsInSection(platform::TableView *table, int section) override;
    platform::TableViewCell *cellForRowAtIndexPath(platform::TableView *table, const platform::IndexPath &path) override;
    QString titleForHeaderInSection(platform::TableView *table, int section) override;
    double heightForRowAtIndexPath(platform::TableView *table, const platform::IndexPath &path) override;
    platform::IndexPath willSelectRowAtIndexPath(platform::TableView *table, const platform::IndexPath &path) override;

    // Cell callbacks: editing and the password switch.
    void CustomizeCellOnValueChange(CustomizeCell *cell, CustomizeObj *obj) override;
    void CustomizeCellTextFieldStartEdit(CustomizeCell *cell, platform::TextField *textField) override;
    void CustomizeCellTextFieldEndEdit(CustomizeCell *cell, platform::TextField *textField) override;
    void CustomizeCellTextFieldKeyboardDone(CustomizeCell *cell) override;

protected:
    // Closes as Done and Cancel do: dismissed when presented, popped when pushed.
    void closeForm() { close(); }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    Row appendRow(const QString &type, const QString &identifier, CustomizeCell *cell, double height);
    Row rowAt(int group, int row) const;
    CustomizeCell *makeCell(const QString &identifier);
    CustomizeCell *makeTitledCell(const QString &identifier, const QString &title);
    // A titled row with a text field: the text edit's and the password's (secure) rows.
    CustomizeCell *makeTextFieldCell(const QString &identifier, const QString &title, const QString &defaultValue,
                                     const QString &note, bool secure);
    int closeWith(int answer);
    void close();
    void keyboardWillShow();
    void moveView(double top);
    void dropCell(CustomizeCell *cell);

    QMetaObject::Connection m_keyboardConnection;
    // Where the view is going: a move in progress counts as done, as the phone's frames do.
    double m_viewTop = 0;
};
