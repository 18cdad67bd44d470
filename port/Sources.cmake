set(BRELVON_PORT_SOURCES
    port/JuceMidiOutputSystem.cpp
    port/RealtimeMidiDelivery.cpp
    port/PortSuggestion.cpp
    port/DirectPort.cpp
    port/StandaloneMidiInputs.cpp
    port/KeyboardInput.cpp)
