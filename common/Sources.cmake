set(BRELVON_COMMON_SOURCES
    common/DataFolder.cpp
    common/StrictUtf8.cpp)
