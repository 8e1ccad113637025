import { registerDesktopEvents } from './desktop_events'
import { createDesktopPlatform, readUpdaterFlag, type DesktopPlatform } from './desktop_platform'
import type { DesktopServices } from './desktop_services'
import { installMacMenu } from './macos'
import { weftServices } from './weft_services'

/** Run once by the entry module before the first render: the platform object and the desktop's event wiring. */
export function startDesktop(services: DesktopServices = weftServices()): DesktopPlatform {
  const updaterEnabled = readUpdaterFlag()
  const platform = createDesktopPlatform({ services, updaterEnabled, target: window })
  registerDesktopEvents(services, document.getElementById('root'))
  void installMacMenu(services, updaterEnabled, platform.runUpdateDialogFlow)
  return platform
}
