// The engine's application object: what the engine hands its parts so that
// they know whom they work for.
#ifndef MAINAPP_H
#define MAINAPP_H

#include "Platform.h"

class MainApp {
public:
    MainApp();
    virtual ~MainApp();

    MainApp(const MainApp&) = delete;
    MainApp& operator=(const MainApp&) = delete;
};

#endif
