// Gives a loader one exported function, returning 42, beside an unmarked one.
extern "C" __attribute__((visibility("default"))) int QnTestPeerValue() { return 42; }
extern "C" int QnTestPeerHidden() { return 7; }
