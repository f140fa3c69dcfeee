#pragma once

#include "adjust/setting_object.h"
#include "flow/settings_file.h"

#include <QString>
#include <QStringList>

#include <optional>

// tonelift-cli's commands. Arguments without the program name; prints to
// stdout and stderr; returns the exit status.
int runToneliftCli(const QStringList& arguments);

// The settings file reader is flow/settings_file.h, shared with batch work.
