#pragma once

#include "support/Serve.h"
#include "web/Browser.h"

namespace Lunovex::Test {

// Waits until the browser shows address and has finished loading it.
inline bool waitForPage(Browser* browser, const QString& address)
{
    return Test::serveUntil([&] { return !browser->busy() && browser->locationUrl() == address; },
                            milliseconds(30'000), browser, &Browser::documentComplete);
}

} // namespace Lunovex::Test
