// The page's provider tree, outermost first, and its routes.
import { MetaProvider } from '@solidjs/meta'
import { Navigate, Route, Router, type RouteSectionProps } from '@solidjs/router'
import { createMemo, createRoot, ErrorBoundary, lazy, Show, Suspense, type JSX } from 'solid-js'
import { createStore } from 'solid-js/store'
import {
  GlobalSDKProvider,
  GlobalSyncProvider,
  ModelsProvider,
  NotificationProvider,
  PermissionProvider,
  ServerProvider,
  SettingsProvider,
  useServer,
  useSettings,
} from '../client/contexts'
import { createPersistedStore, StoreKey } from '../client/persisted_store'
import type { ClientPlatform } from '../client/platform_types'
import { AuthProvider } from '../shell/auth'
import { CommandProvider } from '../shell/command'
import type { DesktopPlatform } from '../shell/desktop_platform'
import { DialogProvider } from '../shell/dialog'
import { ErrorPage } from '../shell/error_page'
import { LayoutProvider } from '../shell/layout'
import type { DesktopServices } from '../shell/desktop_services'
import { WindowDragBar } from '../shell/macos'
import { PlatformProvider } from '../shell/platform'
import { ServerGate } from '../shell/server_gate'
import { AuthCallbackPage, AuthGate } from '../shell/sign_in_screens'
import { ToastRegion } from '../shell/toast'
import { FontFaces, KitLanguageBridge, LanguageProvider, ThemeProvider, type LanguageStore } from '../shell/ui'
import { CodeComponentProvider, DiffComponentProvider, MarkedProvider } from '../session/renderers'
import { FileProvider } from '../session/file'
import { PromptProvider } from '../session/prompt'
import { TerminalProvider } from '../session/terminal'
import { LazyCode, LazyDiff } from '../session/views'
import { AppShell } from './app_shell'
import { HighlightsProvider } from './highlights'
import { layoutStore } from './layout_store'

// The real-estate tool cards join the registry before the page that draws them is loaded.
const SessionPage = lazy(() => import('../realestate/tool_cards').then(() => import('../session/page/session_page')))
const RealEstateDev = lazy(() => import('./realestate_dev_route'))
// The listings and customers tabs on pages of their own until the session page's side panel hosts them.
const ListingsPage = lazy(() => import('../realestate/listings_route'))
const CustomersPage = lazy(() => import('../realestate/customers_route'))

function SessionRoute(): JSX.Element {
  return (
    <TerminalProvider>
      <FileProvider>
        <PromptProvider>
          <Suspense fallback={<div class="flex h-full w-full items-center justify-center text-text-weak">Loading...</div>}>
            <SessionPage />
          </Suspense>
        </PromptProvider>
      </FileProvider>
    </TerminalProvider>
  )
}

function languageStore(platform: ClientPlatform): LanguageStore {
  const [value, setValue, load] = createPersistedStore(StoreKey.global('language', ['language.v1']), createStore<{ locale?: string }>({}), platform)
  return {
    read: async () => {
      await load
      return { ...value }
    },
    write: (next) => setValue(next),
  }
}

function Highlights(props: { children?: JSX.Element }): JSX.Element {
  const settings = useSettings()
  return (
    <HighlightsProvider releaseNotes={settings.general.releaseNotes} setReleaseNotes={settings.general.setReleaseNotes} settingsReady={settings.ready}>
      {props.children}
    </HighlightsProvider>
  )
}

/** Re-mounts everything below it whenever the active server URL changes. */
function ServerScope(props: { children: () => JSX.Element }): JSX.Element {
  const server = useServer()
  const url = createMemo(() => server.url)
  return (
    <Show when={url()} keyed>
      {(_url) => props.children()}
    </Show>
  )
}

export function App(props: { platform: DesktopPlatform; services: DesktopServices; defaultServerUrl: string }): JSX.Element {
  const platform = props.platform
  // The toast region lives for the page's whole life, outside every provider.
  createRoot(() => <ToastRegion />)
  const language = languageStore(platform)

  const routeRoot = (route: RouteSectionProps) => {
    // Made here, once: a prop written as a call is a getter that runs the call again whenever the
    // prop is read, as in a key handler, where no context is current.
    const settings = useSettings()
    const keybinds = () => ({ ...settings.current.keybinds })
    const layout = layoutStore(platform)
    return (
      <PermissionProvider>
        <LayoutProvider {...layout}>
          <NotificationProvider>
            <CommandProvider keybinds={keybinds}>
              <AppShell>{route.children}</AppShell>
            </CommandProvider>
          </NotificationProvider>
        </LayoutProvider>
      </PermissionProvider>
    )
  }

  return (
    <PlatformProvider value={platform}>
      <WindowDragBar services={props.services} />
      <MetaProvider>
        <FontFaces />
        <ThemeProvider>
          <ErrorBoundary fallback={(error) => <ErrorPage error={error} />}>
            <LanguageProvider store={language}>
              <KitLanguageBridge>
                <DialogProvider>
                  <MarkedProvider>
                    <DiffComponentProvider component={LazyDiff}>
                      <CodeComponentProvider component={LazyCode}>
                        <ServerGate>
                          <AuthProvider>
                            <AuthGate>
                              <ServerProvider defaultUrl={props.defaultServerUrl}>
                                <ServerScope>
                                  {() => (
                                    <GlobalSDKProvider>
                                      <GlobalSyncProvider>
                                        <SettingsProvider>
                                          <Highlights>
                                            <ModelsProvider>
                                              <Router root={routeRoot}>
                                                <Route path="/auth/callback" component={AuthCallbackPage} />
                                                <Route path="/" component={() => <Navigate href="/session" />} />
                                                <Route path="/session/:id?" component={SessionRoute} />
                                                <Route path="/dev/realestate" component={RealEstateDev} />
                                                <Route path="/realestate/listings" component={ListingsPage} />
                                                <Route path="/realestate/customers" component={CustomersPage} />
                                                <Route path="*" component={() => null} />
                                              </Router>
                                            </ModelsProvider>
                                          </Highlights>
                                        </SettingsProvider>
                                      </GlobalSyncProvider>
                                    </GlobalSDKProvider>
                                  )}
                                </ServerScope>
                              </ServerProvider>
                            </AuthGate>
                          </AuthProvider>
                        </ServerGate>
                      </CodeComponentProvider>
                    </DiffComponentProvider>
                  </MarkedProvider>
                </DialogProvider>
              </KitLanguageBridge>
            </LanguageProvider>
          </ErrorBoundary>
        </ThemeProvider>
      </MetaProvider>
    </PlatformProvider>
  )
}
