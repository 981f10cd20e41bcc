#pragma once

#include "ui/CustomizeViewController.h"

class DlgTextEditDelegate;

namespace platform {
class TextView;
}

// The note editor: writes a new text file or rewrites an existing one as UTF-8 with the
// byte-order mark, naming the file after its first ten characters (made unique).
class DlgTextEdit : public CustomizeViewController
{
    Q_OBJECT
public:
    static const QString kNib;        // "DlgTextEdit"
    static const QString kTitle;      // localized "Text"
    static const QString kCancel;     // button identifier and localized title "Cancel"
    static const QString kSave;       // button identifier and localized title "Save"
    static const QString kTextView;   // "edit"
    static constexpr int kNameLength = 10;

    explicit DlgTextEdit(QWidget *parent = nullptr);

    DlgTextEditDelegate *delegate = nullptr; // not owned
    platform::TextView *m_edit = nullptr;
    int edit_t = 0;
    QString m_path = QStringLiteral("");
    QString m_file = QStringLiteral("");
    QString resultName = QStringLiteral("");

    void onSave();
    void onCancel();
    // A free full path for the wanted one.
    QString getFilename(const QString &wanted) const;
    // The file name a text gets: its first ten characters, reserved separators, line ends and
    // control characters made "_".
    static QString nameStem(const QString &text);

    void CVCuser_onButton(const QString &identifier) override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    static bool writeText(const QString &path, const QString &text);
    void leave();

    QString m_refusal; // why the file is not shown for editing, said once the screen shows
};
