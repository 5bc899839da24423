// The engine's one way of telling the user about its own errors.
#pragma once

#include <string>

#include "SysBase.h"

// An information box: the sender's class name, " Error...", two carriage
// returns, then the message.
void ShowError(const TObject* Sender, const std::string& Message);
// The text ShowError shows.
std::string ErrorText(const TObject* Sender, const std::string& Message);
