set(BRELVON_COMMON_SOURCES
    common/AtomicFile.cpp
    common/DataFolder.cpp
    common/StrictUtf8.cpp)
