/*
 * Gives MainApp a constructor and a destructor with empty bodies.
 */
#include "MainApp.h"

MainApp::MainApp() {}

MainApp::~MainApp() {}
