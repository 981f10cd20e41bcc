// The note editor opened by the list's new-text and edit-text actions: names from the first
// ten characters, unique names, UTF-8 with the mark, and the list told when it is done.
#include "ViewerTest.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Overlay.h"
#include "platform/ui/TextView.h"
#include "viewers/DlgTextEdit.h"

#include <QFile>
#include <QFileInfo>

namespace {
// The UTF-8 byte order mark, which the editor writes before every text it saves, so each expected
// content is this plus the typed bytes.
const QByteArray kMark("\xEF\xBB\xBF", 3);

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file reads as empty, which fails the content checks instead of
    // ending the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TextEditTest : public ViewerTest
{
protected:
    // Waits for the editor dialog to be among the window's children, shown, with its text view
    // built; on timeout the failure is recorded and the last dialog found, null if none, is
    // returned.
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
        // Read before the wait, which lasts until the dialog has left the window.
        const QString written = dlg->resultName;
        // list_t back at 0 means the list has finished reloading after the save, so the next
        // action starts from a settled list.
        EXPECT_TRUE(QTest::qWaitFor([&] { return list->list_t == 0 && !window->findChild<DlgTextEdit *>(); }, kWaitMs));
        return written;
    }
};

TEST_F(TextEditTest, NewNotesAreNamedByTheirFirstTenCharacters)
{
    // Rows trace the ten-character rule: "Hello/worl" keeps ten and turns the slash into _;
    // "a\b:c/d" has only seven, with each \, : and / made _; the Chinese row is seven characters,
    // the line end as _, then "Se"; the last two rows show a repeated multi-byte sequence is never
    // cut, so six copies keep five and x plus five keeps four.
    const struct {
        const char *text;
        const char *name;
    } cases[] = {
        {"Hello/world: notes", "Hello_worl.txt"},
        {"abc", "abc.txt"},
        {"a\\b:c/d", "a_b_c_d.txt"},
        {"编辑测试第一行\nSecond line", "编辑测试第一行_Se.txt"},
        {"short\n", "short_.txt"},
        {"\xf0\x9f\x93\x9d\xf0\x9f\x93\x9d\xf0\x9f\x93\x9d\xf0\x9f\x93\x9d\xf0\x9f\x93\x9d\xf0\x9f\x93\x9d",
         "\xf0\x9f\x93\x9d\xf0\x9f\x93\x9d\xf0\x9f\x93\x9d\xf0\x9f\x93\x9d\xf0\x9f\x93\x9d.txt"},
        {"x\xf0\x9f\x93\x9d\xf0\x9f\x93\x9d\xf0\x9f\x93\x9d\xf0\x9f\x93\x9d\xf0\x9f\x93\x9d",
         "x\xf0\x9f\x93\x9d\xf0\x9f\x93\x9d\xf0\x9f\x93\x9d\xf0\x9f\x93\x9d.txt"},
    };
    for (const auto &c : cases) {
        list->onAddText();
        const QString written = save(QString::fromUtf8(c.text));
        EXPECT_EQ(written, root + '/' + QString::fromUtf8(c.name)) << c.text;
        EXPECT_EQ(contentOf(written), kMark + QByteArray(c.text)) << c.text;
    }
    // The same text again gets a free name of its own.
    list->onAddText();
    // Same text as the first row: its stem is taken, so the new path only starts with it and the
    // first file keeps its content.
    const QString again = save("Hello/world: notes");
    EXPECT_NE(again, root + "/Hello_worl.txt");
    EXPECT_TRUE(again.startsWith(root + "/Hello_worl"));
    EXPECT_EQ(contentOf(again), kMark + "Hello/world: notes");
    EXPECT_EQ(contentOf(root + "/Hello_worl.txt"), kMark + "Hello/world: notes");
}

TEST(TextEditNameTest, LineEndsAndControlCharactersBecomeUnderscores)
{
    // What a pasted text can hold that the text view keeps apart from the line end.
    const struct {
        const char *text;
        const char *stem;
    } cases[] = {
        {"Dear Al\r\nHi", "Dear Al__H"},
        {"a\tb\x01" "c\x7f", "a_b_c_"},
        {"line\xe2\x80\xa8sep", "line_sep"},
        {"para\xe2\x80\xa9x", "para_x"},
        {"\xc2\x85next line", "_next line"},
        {"plain text here", "plain text"},
    };
    // nameStem is static, so the rule is checked with no dialog; "Dear Al\r\nHi" keeps seven
    // characters, one _ each for \r and \n, then H. The row written as "\x01" "c" keeps c out of
    // the hex escape.
    for (const auto &c : cases)
        EXPECT_EQ(DlgTextEdit::nameStem(QString::fromUtf8(c.text)), QString::fromUtf8(c.stem)) << c.text;
}

TEST_F(TextEditTest, EditingRenamesByTheNewTextAndKeepsAMatchingName)
{
    const QString a = file("a.txt", "old text");
    list->editText(item(a));
    DlgTextEdit *dlg = editor();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->m_edit->text(), "old text");
    // "Shopping l" is the first ten characters of the new text, so the note moves to that name and
    // a.txt is gone.
    const QString moved = save("Shopping list: milk");
    EXPECT_EQ(moved, root + "/Shopping l.txt");
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_EQ(contentOf(moved), kMark + "Shopping list: milk");

    list->editText(item(moved));
    // The new text starts with the same ten characters, so the note keeps its own name and is not
    // given a fresh unique one.
    EXPECT_EQ(save("Shopping list: eggs"), moved);
    EXPECT_EQ(contentOf(moved), kMark + "Shopping list: eggs");
}

TEST_F(TextEditTest, AFileItCannotShowIsNeverSavedOver)
{
    // Over the read limit (sparse, so nothing is written to the disk) and binary bytes.
    const QString huge = file("huge.txt", "x");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(qint64(100) << 20));
    }
    const QString binary = file("binary.txt", QByteArray("\x00\x80\xFF", 3)); // not even GB 18030
    const struct {
        QString path;
        const char *message;
    } cases[] = {
        {huge, "This file is too large to open as text."},
        {binary, "This file cannot be read as text."},
    };
    for (const auto &c : cases) {
        const qint64 size = QFileInfo(c.path).size();
        list->editText(item(c.path));
        DlgTextEdit *dlg = editor();
        ASSERT_NE(dlg, nullptr);
        // The Save button is disabled for a file the editor could not load.
        EXPECT_FALSE(dlg->navigationItem()->rightBarButtonItem()->isEnabled());
        platform::MessageBox *box = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (platform::Overlay *overlay : platform::Overlay::overlaysOf(dlg->window()))
                if ((box = qobject_cast<platform::MessageBox *>(overlay)))
                    return true;
            return false;
        }, kWaitMs));
        EXPECT_EQ(box->message(), c.message);
        box->dismissWithClickedButtonIndex(0);
        // Called directly because its button is disabled, so the method itself must refuse.
        dlg->onSave(); // refused: the file stays as it was
        EXPECT_EQ(QFileInfo(c.path).size(), size);
        dlg->CVCuser_onButton(DlgTextEdit::kCancel);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->findChild<DlgTextEdit *>(); }, kWaitMs));
    }
}

TEST_F(TextEditTest, CancelWritesNothing)
{
    list->onAddText();
    DlgTextEdit *dlg = editor();
    ASSERT_NE(dlg, nullptr);
    dlg->m_edit->setText("never saved");
    dlg->CVCuser_onButton(DlgTextEdit::kCancel);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->findChild<DlgTextEdit *>(); }, kWaitMs));
    // The home is fresh, so an empty file list in root shows the cancelled text never reached the
    // disk.
    EXPECT_EQ(QDir(root).entryList(QDir::Files), QStringList());
}
