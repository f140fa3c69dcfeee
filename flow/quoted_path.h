#pragma once

#include <QString>

// A path as messages show it: in single quotes, so spaces at either end show.
inline QString quotedPath(const QString& path)
{
    return QLatin1Char('\'') + path + QLatin1Char('\'');
}
