#pragma once

#include "platform/dialogs.h"

#include <QList>
#include <QStringList>

// What the dialogs were asked while it is installed, and how they answer:
// every message box answers `answer`, every save dialog `saveAnswer`, and
// every pop-up menu the item whose text is `menuChoice` (none: dismissed),
// and every question asked in a view `answer` too, unless its bar is to show.
struct DialogLog
{
    QList<Dialogs::Message> messages;
    QList<Dialogs::FileRequest> saveRequests;
    QList<QStringList> menus;
    Dialogs::Button answer = Dialogs::Button::Action;
    QString saveAnswer;
    QString menuChoice;
    // A question asked in a view shows its bar instead of being answered.
    bool barsShow = false;

    // Answers in place of the real dialogs until Dialogs::clearResponder();
    // the log must stay where it is meanwhile.
    void install()
    {
        Dialogs::Responder responder;
        responder.message = [this](const Dialogs::Message &message) {
            messages << message;
            return answer;
        };
        responder.inView = [this](const Dialogs::Message &message) -> std::optional<Dialogs::Button> {
            messages << message;
            if (barsShow)
                return std::nullopt;
            return answer;
        };
        responder.saveFile = [this](const Dialogs::FileRequest &request) {
            saveRequests << request;
            return saveAnswer;
        };
        responder.menu = [this](const QList<Dialogs::MenuItem> &items) {
            QStringList texts;
            for (const Dialogs::MenuItem &item : items)
                texts << item.text;
            menus << texts;
            return int(texts.indexOf(menuChoice));
        };
        Dialogs::setResponder(responder);
    }
};
