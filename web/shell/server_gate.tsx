// Holds the page back until the local agent server answers.
import { createResource, Show, type JSX } from 'solid-js'
import { invoke as weftInvoke } from './weft/invoke'
import { zelvoGlobal, type ZelvoGlobal } from './zelvo_global'

/** The host's readiness check as the gate runs it: at once when the host already said so. */
export async function waitForServer(
  zelvo: ZelvoGlobal | undefined = zelvoGlobal(),
  invoke: (cmd: string) => Promise<unknown> = (cmd) => weftInvoke(cmd),
): Promise<true> {
  if (zelvo?.serverReady === true) return true
  try {
    await invoke('ensure_server_started')
  } catch (failure) {
    throw hostFailure(failure)
  }
  return true
}

/**
 * The host's rejection as the error the page shows. Its text (the failure, then the server's own
 * output) is the whole story; the stack would add a line of the page's minified bundle under it.
 */
function hostFailure(failure: unknown): Error {
  if (failure instanceof Error) return failure
  const error = new Error(String(failure), { cause: failure })
  error.stack = ''
  return error
}

export function StartingServerScreen(): JSX.Element {
  return (
    <div data-component="server-gate" class="flex h-screen w-full flex-col items-center justify-center bg-background-base">
      <div class="animate-pulse text-[4.5rem] font-bold leading-none tracking-[0.05em] text-text-weak opacity-30">Korth</div>
      <div class="text-14-regular mt-8 text-text-weak">Starting server...</div>
    </div>
  )
}

export function ServerGate(props: { children?: JSX.Element; check?: () => Promise<true> }): JSX.Element {
  // Read while rendering, so a rejection reaches the error boundary above with the host's text.
  const [ready] = createResource(props.check ?? (() => waitForServer()))
  return (
    <Show when={ready()} fallback={<StartingServerScreen />}>
      {props.children}
    </Show>
  )
}
