#pragma once

#include <QApplication>

// QApplication that catches every exception escaping an event handler or slot
// (queued slots and timers arrive as events too) and routes it to
// UnhandledExceptions instead of letting it unwind through Qt.
class GuardedApplication : public QApplication
{
    Q_OBJECT

public:
    GuardedApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};
