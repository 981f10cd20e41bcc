#pragma once

class DlgTextEdit;

// What the text editor tells the screen that opened it.
class DlgTextEditDelegate
{
public:
    virtual ~DlgTextEditDelegate() = default;
    // The file is written (resultName holds its full path), or could not be written.
    virtual void dlgTextEditDone(DlgTextEdit *editor) = 0;
    virtual void dlgTextEditCancel(DlgTextEdit *editor) = 0;
};
