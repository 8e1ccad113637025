// Injected into the real window by shell.e2e.ts: the shell's pieces over the real host services,
// reachable from WebDriver scripts as window.__shellProbe.
import { render } from 'solid-js/web'
import { createDesktopPlatform, readUpdaterFlag } from '../../shell/desktop_platform'
import { ErrorPage } from '../../shell/error_page'
import { PlatformProvider } from '../../shell/platform'
import { pushToast, ToastRegion } from '../../shell/toast'
import { weftServices } from '../../shell/weft_services'

const platform = createDesktopPlatform({ services: weftServices(), updaterEnabled: readUpdaterFlag(), target: window })
let toastRegion = false

function mount() {
  const host = document.createElement('div')
  host.style.cssText = 'position:fixed;inset:0;z-index:1000;background:white'
  document.body.append(host)
  return host
}

;(window as unknown as { __shellProbe: unknown }).__shellProbe = {
  platform,
  toast(text: string) {
    if (!toastRegion) render(() => <ToastRegion />, mount())
    toastRegion = true
    return pushToast(text)
  },
  errorPage(message: string) {
    render(
      () => (
        <PlatformProvider value={platform}>
          <ErrorPage error={new Error(message)} />
        </PlatformProvider>
      ),
      mount(),
    )
  },
}
