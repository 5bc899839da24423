// The application's own settings, made once at start-up before any window.
#pragma once

void SetUpApplication();
