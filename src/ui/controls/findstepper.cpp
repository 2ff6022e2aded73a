/*
 * Keeps a match count and a current index, which is 0 when there are no matches.
 */
#include "ui/controls/findstepper.h"

#include <algorithm>

void FindStepper::setResultsCount(int count)
{
    m_resultsCount = count;
    m_currentIndex = 0;
}

void FindStepper::recount(int count)
{
    m_resultsCount = count;
    // With match 4 current, a recount to 3 makes the last one, 2, current.
    m_currentIndex = count == 0 ? 0 : std::min(m_currentIndex, count - 1);
}

int FindStepper::textChanged()
{
    m_resultsCount = 0;
    m_currentIndex = 0;
    return m_currentIndex;
}

int FindStepper::next()
{
    // Wraps from the last match to the first.
    m_currentIndex = m_currentIndex + 1 < m_resultsCount ? m_currentIndex + 1 : 0;
    return m_currentIndex;
}
