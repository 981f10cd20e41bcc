#pragma once

#include <QWidget>

namespace platform {
class ActivityIndicator;
}

// The title-bar view of a queue run: a count of items left and the title of the one running.
// In busy mode it shows a small spinner and the title alone while fewer than two items are
// left, else "(1/%d)%@". A long copy adds how far it has come in bytes.
class TransferProgressView : public QWidget
{
    Q_OBJECT
public:
    static const QString kWaitIcon; // "waitICO"
    static constexpr int kBusy = 0;
    static constexpr int kIdle = 1;

    explicit TransferProgressView(QWidget *parent = nullptr);

    int count() const { return m_count; }
    void setCount(int count);
    void add();
    void remove();
    int mode() const { return m_mode; }
    void setMode(int mode);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    // Bytes done of a total for the running item; a total of 0 or less shows none.
    void setBytes(qint64 done, qint64 total);
    // The text drawn: the count and title, then the bytes when known.
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_count = 0;
    int m_mode = kIdle;
    QString m_title;
    qint64 m_done = 0;
    qint64 m_total = 0;
    platform::ActivityIndicator *m_spinner;
};
