// The note editor opened by the list's new-text and edit-text actions: names from the first
// ten characters, unique names, UTF-8 with the mark, and the list told when it is done.
#include "ViewerTest.h"

#include "platform/ui/TextView.h"
#include "viewers/DlgTextEdit.h"

#include <QFile>

namespace {
const QByteArray kMark("\xEF\xBB\xBF", 3);

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TextEditTest : public ViewerTest
{
protected:
    DlgTextEdit *editor()
    {
        DlgTextEdit *found = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            found = window->findChild<DlgTextEdit *>();
            return found && found->isShown() && found->m_edit;
        }, kWaitMs));
        return found;
    }
    QString save(const QString &text)
    {
        DlgTextEdit *dlg = editor();
        if (!dlg)
            return QString();
        dlg->m_edit->setText(text);
        dlg->CVCuser_onButton(DlgTextEdit::kSave);
        const QString written = dlg->resultName;
        EXPECT_TRUE(QTest::qWaitFor([&] { return list->list_t == 0 && !window->findChild<DlgTextEdit *>(); }, kWaitMs));
        return written;
    }
};

TEST_F(TextEditTest, NewNotesAreNamedByTheirFirstTenCharacters)
{
    const struct {
        const char *text;
        const char *name;
    } cases[] = {
        {"Hello/world: notes", "Hello_worl.txt"},
        {"abc", "abc.txt"},
        {"a\\b:c/d", "a_b_c_d.txt"},
    };
    for (const auto &c : cases) {
        list->onAddText();
        const QString written = save(QString::fromUtf8(c.text));
        EXPECT_EQ(written, root + '/' + c.name) << c.text;
        EXPECT_EQ(contentOf(written), kMark + QByteArray(c.text)) << c.text;
    }
    // The same text again gets a free name of its own.
    list->onAddText();
    const QString again = save("Hello/world: notes");
    EXPECT_NE(again, root + "/Hello_worl.txt");
    EXPECT_TRUE(again.startsWith(root + "/Hello_worl"));
    EXPECT_EQ(contentOf(again), kMark + "Hello/world: notes");
    EXPECT_EQ(contentOf(root + "/Hello_worl.txt"), kMark + "Hello/world: notes");
}

TEST_F(TextEditTest, EditingRenamesByTheNewTextAndKeepsAMatchingName)
{
    const QString a = file("a.txt", "old text");
    list->editText(item(a));
    DlgTextEdit *dlg = editor();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->m_edit->text(), "old text");
    const QString moved = save("Shopping list: milk");
    EXPECT_EQ(moved, root + "/Shopping l.txt");
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_EQ(contentOf(moved), kMark + "Shopping list: milk");

    list->editText(item(moved));
    EXPECT_EQ(save("Shopping list: eggs"), moved);
    EXPECT_EQ(contentOf(moved), kMark + "Shopping list: eggs");
}

TEST_F(TextEditTest, CancelWritesNothing)
{
    list->onAddText();
    DlgTextEdit *dlg = editor();
    ASSERT_NE(dlg, nullptr);
    dlg->m_edit->setText("never saved");
    dlg->CVCuser_onButton(DlgTextEdit::kCancel);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->findChild<DlgTextEdit *>(); }, kWaitMs));
    EXPECT_EQ(QDir(root).entryList(QDir::Files), QStringList());
}
