// Injected into the real window by shell.e2e.ts: the shell's pieces over the real host services,
// reachable from WebDriver scripts as window.__shellProbe.
import { render } from 'solid-js/web'
import { createDesktopPlatform, readUpdaterFlag } from '../../shell/desktop_platform'
import { ErrorPage } from '../../shell/error_page'
import { PlatformProvider } from '../../shell/platform'
import { pushToast, ToastRegion } from '../../shell/toast'
import { appTextsEn } from '../../shell/ui/i18n/app_texts_en'
import { fillPlaceholders } from '../../shell/ui/i18n/locale'
import { createUpdateChecks } from '../../shell/update_checks'
import { weftServices } from '../../shell/weft_services'

const platform = createDesktopPlatform({ services: weftServices(), updaterEnabled: readUpdaterFlag(), target: window })
let toastRegion = false

const texts = appTextsEn as Record<string, string>
const t = (key: string, params?: Record<string, string>) => fillPlaceholders(texts[key] ?? key, params)

function showToastRegion() {
  if (!toastRegion) render(() => <ToastRegion />, mount())
  toastRegion = true
}

/** A host element for a render; a covering one hides the start page behind a full-window page. */
function mount(cover = false) {
  const host = document.createElement('div')
  if (cover) host.style.cssText = 'position:fixed;inset:0;z-index:1000;background:white'
  document.body.append(host)
  return host
}

;(window as unknown as { __shellProbe: unknown }).__shellProbe = {
  platform,
  toast(text: string) {
    showToastRegion()
    return pushToast(text)
  },
  /** What the app shell runs: the periodic update check with its toast. */
  updateChecks() {
    showToastRegion()
    render(() => {
      createUpdateChecks({ platform, startup: () => true, t })
      return null
    }, mount())
  },
  errorPage(message: string) {
    render(
      () => (
        <PlatformProvider value={platform}>
          <ErrorPage error={new Error(message)} />
        </PlatformProvider>
      ),
      mount(true),
    )
  },
}
