#include <QCoreApplication>
#include <gtest/gtest.h>

// The run queue hands results to the main thread's event loop.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
