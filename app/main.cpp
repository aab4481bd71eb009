// The entry point: the driver's result code is the exit status.
#include "app/driver.h"

int main(int argc, char** argv) { return tarvo::DriverMain(argc, argv); }
