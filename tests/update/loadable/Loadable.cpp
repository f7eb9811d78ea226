// A shared library of nothing but one function, for the tests that load and unload one.

extern "C" __attribute__ ((visibility ("default"))) int grelm2LoadableAnswer()
{
    return 42;
}
