/* A real shared library for the add-on tests: the library implementation
   registered by the tests loads it and resolves this symbol. */
int zvtest_addon_answer(void)
{
    return 42;
}
