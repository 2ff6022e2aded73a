#pragma once

// The find bar's place among the host's matches: how many there are and which
// one is current, counted from 0. Returns step through them and come back to
// the first after the last.
class FindStepper
{
public:
    int resultsCount() const { return m_resultsCount; }
    int currentIndex() const { return m_currentIndex; }

    // The host reports a new number of matches: the first becomes current.
    void setResultsCount(int count);
    // The host counted the same search again: the current match stays,
    // unless there are no longer as many.
    void recount(int count);

    // The search text changed: no matches are known yet, the first is
    // current. Returns the match to show.
    int textChanged();

    // Return: the next match, or the first after the last (and with none).
    // Returns the match to show.
    int next();

private:
    int m_resultsCount = 0;
    int m_currentIndex = -1;
};
