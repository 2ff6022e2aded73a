#pragma once

#include <QString>

// `count` letters, each drawn uniformly at random from a-z and A-Z; empty for
// a count of 0 or less. Names made with them are unique, not secret.
QString randomLetters(int count);
