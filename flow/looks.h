#pragma once

#include "adjust/setting_object.h"

#include <QString>

#include <vector>

// A look: a named settings record to start an edit from. The built-in ones
// ship with the program; the person's own are files in the looks folder
// (LooksStore).
struct Look {
    enum class Origin { BuiltIn, Own };

    QString name;
    SettingObject settings;
    Origin origin = Origin::BuiltIn;
    // An own look's file; empty for a built-in one.
    QString path;
    // One line on what a built-in look does; empty for an own one.
    QString description;
};

// The built-in looks, in the order the looks panel shows them.
const std::vector<Look>& builtInLooks();
