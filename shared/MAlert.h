// MAlert: the programs' alert box: a modal BAlert with the caller's title shown above the
// message as a large, red, blinking line. The alert owns its views and, as any BAlert run
// with Go, deletes itself when Go returns.
#pragma once

#include <Alert.h>

class MAlert : public BAlert {
public:
    // button1 and button2 may be null for fewer buttons.
    MAlert(const char* title, const char* text, const char* button0, const char* button1 = nullptr,
        const char* button2 = nullptr, alert_type type = B_INFO_ALERT);
    ~MAlert() override;
};
