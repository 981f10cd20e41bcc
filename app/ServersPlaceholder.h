#pragma once

#include "platform/ui/ViewController.h"

// The "Servers" tab until the remote accounts arrive: its title, picture and a note.
class ServersPlaceholder : public platform::ViewController
{
    Q_OBJECT
public:
    static const QString kIdentifier;

    explicit ServersPlaceholder(QWidget *parent = nullptr);

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;
};
