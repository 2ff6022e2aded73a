# Addresses the application shell is built with. The crash-report DSN is only
# the default of the setting "crashReportDSN"; it must not be empty, since the
# program refuses to start without a usable one.
set(MARVOLIN_CRASH_REPORT_DSN "https://marvolin@crash-reports.marvolin.invalid/1"
  CACHE STRING "Default crash-report (Sentry) DSN")
set(MARVOLIN_UPDATE_FEED "https://updates.marvolin.invalid/updater/versions.json"
  CACHE STRING "Address of the update feed")
set(MARVOLIN_HOME_PAGE "https://marvolin.invalid/"
  CACHE STRING "Address of the product's home page (About window)")
if(MARVOLIN_CRASH_REPORT_DSN STREQUAL "")
  message(FATAL_ERROR "MARVOLIN_CRASH_REPORT_DSN must not be empty")
endif()
target_compile_definitions(marvolin_core PUBLIC
  MARVOLIN_CRASH_REPORT_DSN="${MARVOLIN_CRASH_REPORT_DSN}"
  MARVOLIN_UPDATE_FEED="${MARVOLIN_UPDATE_FEED}"
  MARVOLIN_HOME_PAGE="${MARVOLIN_HOME_PAGE}")
