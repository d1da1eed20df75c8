// Gravelhound as a Web Audio Module (WAM 2): what a host imports. The default
// export is the module's class; a host makes an instance with
// createInstance (groupId, audioContext, initialState) and plugs its
// audioNode in. An initial state, as getState gave it, is restored (and
// settled) before the instance is handed over.

import { WebAudioModule } from './sdk/index.js';
import GravelhoundNode from './GravelhoundNode.js';

export default class Gravelhound extends WebAudioModule {
    _descriptorUrl = new URL('./descriptor.json', import.meta.url).href;
    // The editor, which the SDK's createGui loads when a host asks for it.
    _guiModuleUrl = new URL('./Gui.js', import.meta.url).href;

    async initialize(state) {
        await this._loadDescriptor();
        await super.initialize(state);
        if (state !== undefined) await this.audioNode.setState(state);
        return this;
    }

    async createAudioNode() {
        return GravelhoundNode.create(this);
    }
}
