import type { DesktopServices } from './desktop_services'
import { ignoreFailure } from './ignore_failure'

// The web site's 96 x 96 px favicon, as a copy in the app's own content: the desktop's notification
// service loads no web address, while the host reads its own content for it.
export const NOTIFICATION_ICON = new URL('/favicon-96x96.png', location.href).href

async function permitted(n: DesktopServices['notification']): Promise<boolean> {
  const decided = n.permission()
  if (decided !== 'default') return decided === 'granted'
  return n.isPermissionGranted().catch(() => false)
}

/** System notification, only while the user is not looking at the window. Never rejects. */
export function createNotify(services: Pick<DesktopServices, 'notification' | 'window'>) {
  return async function notify(title: string, description?: string, href?: string): Promise<void> {
    try {
      if (!(await permitted(services.notification))) {
        const answer = await services.notification.requestPermission().catch(() => 'denied' as const)
        if (answer !== 'granted') return
      }
      const focused = await services.window.isFocused().catch(() => document.hasFocus())
      if (focused) return

      const posted = services.notification.post(title, { body: description ?? '', icon: NOTIFICATION_ICON })
      posted.onclick = () => {
        for (const step of [services.window.show, services.window.unminimize, services.window.setFocus]) {
          void step().catch(ignoreFailure)
        }
        if (href) {
          history.pushState(null, '', href)
          window.dispatchEvent(new PopStateEvent('popstate'))
        }
        posted.close()
      }
    } catch {
      // posting is best effort; nobody waits on a notification
    }
  }
}
