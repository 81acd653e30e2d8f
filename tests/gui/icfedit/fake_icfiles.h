// A fake icfiles.bat for the front end's tests.
#ifndef FAKE_ICFILES_H
#define FAKE_ICFILES_H

#include "replay_tool.h"

class FakeIcfiles : public ReplayTool {
public:
    FakeIcfiles() : ReplayTool(QStringLiteral("icfiles")) {}
};

#endif
