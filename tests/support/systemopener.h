#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

// Takes, for as long as it lives, the addresses of the given schemes that the
// program hands to the system's opener, so that nothing reaches the desktop
// and a test can read what would have opened.
class SystemOpener : public QObject
{
    Q_OBJECT

public:
    explicit SystemOpener(const QStringList &schemes = {QStringLiteral("file")});
    ~SystemOpener() override;

    // What was handed over, oldest first.
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url);

private:
    QStringList m_schemes;
};
