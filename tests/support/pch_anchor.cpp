// The precompiled header of the test programs is built with this target:
// it needs one source of its own.
