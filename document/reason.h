#pragma once

#include <QString>

// Readers say why they failed through an optional out-parameter.
inline void setReason(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
}
