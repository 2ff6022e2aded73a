/*
 * Splits what opening found into missing paths and finished messages, and delivers both later,
 * messages first.
 */
#include "mainwindow/pinsopening.h"

#include "platform/deferredcall.h"

#include <QWidget>

void PinsOpening::add(const OpenableFile::Result &examined, const QString &nativePath)
{
    if (examined.verdict == OpenableFile::Verdict::Missing)
        m_missing << nativePath;
    else
        m_messages << OpenableFile::message(examined, nativePath);
}

void PinsOpening::tellOnceShown(QWidget *window, const std::function<void(const QStringList &)> &missing) const
{
    if (m_missing.isEmpty() && m_messages.isEmpty())
        return;
    // The lambda holds copies of this object and of the handler, so both may be gone by the time
    // it runs.
    deferCall(window, 0, [window, missing, found = *this]() {
        for (const Dialogs::Message &message : found.m_messages)
            Dialogs::showUnasked(message, window);
        if (!found.m_missing.isEmpty())
            missing(found.m_missing);
    });
}
