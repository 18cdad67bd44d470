set(BRELVON_PROCESSOR_SOURCES
    processor/BrelvonProcessor.cpp
    processor/PluginState.cpp
    processor/ToneSelection.cpp
    processor/DataFolder.cpp)
if(EXISTS "${CMAKE_SOURCE_DIR}/processor/GroovePlayer.cpp")
    list(APPEND BRELVON_PROCESSOR_SOURCES processor/GroovePlayer.cpp)
endif()
