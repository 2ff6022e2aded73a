#pragma once

#include "ui/controls/findstepper.h"
#include "ui/foundation/lscontainer.h"

class KorvantiSearchField;

// The document's find bar: a thin strip holding one search field. It turns
// typing into search requests for its host (Initiate at every change of the
// text, Clear at the clear button, ScrollTo at every Return) and keeps only
// the number of matches the host reports and which one is current. Giving it
// the focus puts the focus into its search field.
class containerFind : public lsContainer
{
    Q_OBJECT

public:
    explicit containerFind(QWidget *parent = nullptr);

    // The number of matches, set by the host when its search reports it;
    // assigning makes the first match current and raises nothing.
    int ResultsCount() const { return m_stepper.resultsCount(); }
    void setResultsCount(int count) { m_stepper.setResultsCount(count); }
    // The host counted the same search again: the current match stays.
    void recountResults(int count) { m_stepper.recount(count); }

    // The bar's search field, named "field".
    KorvantiSearchField *field() const { return m_field; }

Q_SIGNALS:
    // The search text changed to `text`.
    void Initiate(const QString &text);
    // The clear button was pressed.
    void Clear();
    // Show match `index` (from 0): after every Initiate (0) and at every Return.
    void ScrollTo(int index);

protected:
    void Opening() override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void field_Opening();
    void field_TextChanged();
    void field_TextCleared();
    void field_EnterPressed();

    KorvantiSearchField *m_field;
    FindStepper m_stepper;
};
